# Drains notices through the real SMTP client to aiosmtpd and compares with Python's smtplib.
target_link_libraries(${name} PRIVATE tallyport_mail Qt6::Network)
